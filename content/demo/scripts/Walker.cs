using VeltoEngine;

// Walks its character controller along +x at a steady speed, falling under
// gravity, and logs whether it stands on something every few frames and the
// first thing it bumps into.
public class Walker : MonoBehaviour
{
    public float speed = 2.0f;
    public int everyFrames = 10;

    private CharacterController m_Controller;
    private float m_FallSpeed;
    private int m_Frames;
    private bool m_Bumped;

    void Start()
    {
        m_Controller = (CharacterController)GetComponent(typeof(CharacterController));
    }

    void Update()
    {
        if (m_Controller == null)
            return;
        // Falls as a body would until it stands on something, then keeps
        // pressing down so that the next move touches the ground again.
        float dt = Time.deltaTime;
        if (m_Controller.isGrounded)
            m_FallSpeed = -2.0f;
        m_FallSpeed += Physics.gravity.y * dt;
        CollisionFlags flags = m_Controller.Move(new Vector3(speed * dt, m_FallSpeed * dt, 0.0f));
        ++m_Frames;
        if (everyFrames > 0 && m_Frames % everyFrames == 0)
            Debug.Log(name + " grounded=" + m_Controller.isGrounded + " flags=" + flags);
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (m_Bumped || hit.collider == null || hit.normal.y > 0.5f)
            return;
        m_Bumped = true;
        Debug.Log(name + " hit " + hit.collider.name);
    }
}
